* MAIN.PRG - Inventory control: main menu
* Written for the prg2zarvo examples.
SET TALK OFF
SET SAFETY OFF
SET SCOREBOARD OFF
SET BELL OFF
SET DELETED ON
SET ESCAPE OFF
SET CONSOLE ON
SET PROCEDURE TO invlib
SET COLOR TO W+/B,N/W
SET MESSAGE TO 24 CENTER
CLEAR ALL
PUBLIC mchoice, mquit
mquit = .F.
DO WHILE .NOT. mquit
   CLEAR
   @ 1,0 SAY REPLICATE('=', 80)
   @ 2,25 SAY "INVENTORY CONTROL SYSTEM"
   @ 3,0 SAY REPLICATE('=', 80)
   @ 6,30 PROMPT " Customers " MESSAGE "Add and change customers"
   @ 7,30 PROMPT " Stock     " MESSAGE "Stock items and prices"
   @ 8,30 PROMPT " Reports   " MESSAGE "Print lists and labels"
   @ 9,30 PROMPT " Maintain  " MESSAGE "Pack and reindex files"
   @ 10,30 PROMPT " Quit      " MESSAGE "Back to DOS"
   MENU TO mchoice
   IF LASTKEY() = 27
      mquit = .T.
      LOOP
   ENDIF
   DO CASE
      CASE mchoice = 1
         DO customer
      CASE mchoice = 2
         DO stock
      CASE mchoice = 3
         DO reports
      CASE mchoice = 4
         DO maint
      OTHERWISE
         mquit = .T.
   ENDCASE
ENDDO
CLOSE PROCEDURE
CLOSE DATABASES
CLEAR MEMORY
RETURN
