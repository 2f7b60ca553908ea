SET PROCEDURE TO procs
CLOSE PROCEDURE
CLOSE PROCEDURE
   set procedure to Procs && lib
      close procedure && done
USE cust INDEX ci
USE
USE cust ALIAS c INDEX ci
USE
SELECT 2
USE
SELECT B
USE cust
USE
SELECT cust
USE
SELECT 10
USE
USE aliases
USE
selected = .T.
use
  USE  
user = 1
CLOSE DATABASES
  close databases && all done
