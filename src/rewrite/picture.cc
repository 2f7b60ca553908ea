#include "rewrite/picture.h"

namespace prg2zarvo {

PictureResult TranslatePicture(std::string& /*line*/, OutputSink& /*sink*/) { return {}; }

}  // namespace prg2zarvo
