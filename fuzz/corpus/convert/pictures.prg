@ 5,10 GET amount PICTURE '999.99' VALID amount > 0
@ 5,10 GET amount PICTURE '$9,999.99'
  @ 1,1 SAY x picture '*9,999.99'
@ 1,1 GET d PICTURE "99/99/99"
    @ 5,10 GET ok PICTURE 'L'
@ 1,1 GET y PICTURE 'YN'
@ 1,1 GET n PICTURE '@R 999-999' VALID n > 0
@ 1,1 GET c PICTURE [!!!!!!!!!!!!]
@ 1,1 GET c PICTURE 'ANX!'
@ 1,1 GET c PICTURE ''
@ 1,1 GET c PICTURE ' 999'
@ 1,1 GET c PICTURE '
@ 1,1 GET c PICTURE    
* set the PICTURE here
@ 1,1 SAY a PICTURE '999' GET b PICTURE '!!!'
@ 2,2 GET z PICTURE '(999)999-9999'
@ 2,2 GET z PICTURE '-999.99'
@ 2,2 GET z PICTURE '.99'
