* loops and cases
DO WHILE .NOT. eof()
   DO CASE
   CASE lastkey() = 27
      EXIT
   ENDCASE
   SKIP
ENDDO && main loop
FOR i = 1 TO 10
NEXT i
NEXTREC = 1
clear all
CLEAR MEMORY
goto top
GOTO
IF BOF()
ENDIF
