* MAINT.PRG - file maintenance
SELECT 3
USE history
ZAP
USE customer
PACK
   SET DELETED OFF
  REINDEX
CLOSE PROCEDURE
   -1
RETURN
