* STOCK.PRG - stock items
SELECT stock
USE stock INDEX stockno
SET COLOR TO &mcolor
GOTO TOP
DO WHILE .NOT. EOF()
   @ ROW()+1,0 SAY partno PICTURE 'XXXX-XXXX'
   @ ROW(),12 SAY descr
   @ ROW(),45 SAY qty PICTURE '99999'
   @ ROW(),52 SAY price PICTURE '9999.99'
   @ ROW(),62 SAY onorder PICTURE "L"
   IF ROW() > 20
      WAIT "Press any key for more"
      CLEAR
   ENDIF
   SKIP
ENDDO
FOR i = 1 TO 3
   ? SPACE(5) + STUFF(descr, 1, 2, "**")
NEXT i
IF BOF()
   GOTO 1
ENDIF
USE
RETURN
