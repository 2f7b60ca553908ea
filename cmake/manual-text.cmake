# cmake -DGROFF=... -DPAGE=docs/prg2zarvo.1 -DTEXT=prg2zarvo.txt -P manual-text.cmake
# Writes the man page PAGE as plain UTF-8 text, without the backspaces of
# bold and underlined letters.
execute_process(COMMAND ${GROFF} -Tutf8 -man -P-c -P-b -P-u ${PAGE}
                OUTPUT_FILE ${TEXT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff could not format ${PAGE}")
endif()
