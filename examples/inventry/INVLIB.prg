* INVLIB.PRG - shared procedures
PROCEDURE centre
PARAMETERS mrow, mtext
@ mrow, (80 - LEN(mtext)) / 2 SAY mtext
RETURN

PROCEDURE frame
PARAMETERS mtop, mleft, mbottom, mright
@ mtop, mleft CLEAR TO mbottom, mright
@ mtop, mleft TO mbottom, mright DOUBLE
@ mtop, mleft + 1 SAY "µ ‚l‚ments Æ"
	RETURN

PROCEDURE pause
PARAMETERS mmsg
SET CONSOLE OFF
WAIT ""
SET CONSOLE ON
* "Press a key: " + LastKey() is shown in the status line
RETURN
