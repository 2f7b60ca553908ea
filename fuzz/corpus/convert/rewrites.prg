x = IIf(a > b, a, b)
? REPLICATE('-', 40) + 'x'
? replicate(cBar, nLen) + x
x = REPLICATE(c)
REPLICATE(F(a,b), 3)
? REPLICATE('-',, 5)
REPLICATE( '-' , 3)
RESTORE FROM vars ADDITIVE
* ADDITIVE with RESTORE FROM
x = SPACE( 5 )
x = SPACE(n
MYSPACE(3)
REPLICATE(SPACE(1), 3)
x = STUFF(s, 2, 1, 'a')
k = LastKey()
IF LASTKEY() = 27 .OR. LASTKEY() = 13
LASTKEY() = 270
