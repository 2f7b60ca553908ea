* CUSTOMER.PRG - add and change customer records
PRIVATE mcustno, mname, mlimit, mactive
SELECT 1
USE customer INDEX custno, custname ALIAS cust
SAVE SCREEN
SET COLOR TO GR+/B
mcustno = SPACE(6)
DO WHILE .T.
   CLEAR
   @ 2,10 SAY "Customer number" GET mcustno PICTURE "!!!!!!"
   READ
   IF LASTKEY() = 27 .OR. EMPTY(mcustno)
      EXIT
   ENDIF
   SEEK mcustno
   IF EOF()
      APPEND BLANK
      REPLACE custno WITH mcustno
   ENDIF
   mname   = name
   mlimit  = credit
   mactive = active
   mphone  = phone
   @ 4,10 SAY "Name         " GET mname PICTURE "@!"
   @ 5,10 SAY "Credit limit " GET mlimit PICTURE "$99,999.99"
   @ 6,10 SAY "Phone        " GET mphone PICTURE "(999)999-9999"
   @ 7,10 SAY "Active (Y/N) " GET mactive PICTURE "Y"
   @ 8,10 SAY "Since        " GET msince PICTURE "99/99/99"
   READ
   REPLACE name WITH mname, credit WITH mlimit, active WITH mactive
   @ 10,10 SAY "Status: " + IIF(mactive, "active", "closed")
ENDDO
USE
RESTORE SCREEN
SET COLOR TO W+/B,N/W
RETURN
