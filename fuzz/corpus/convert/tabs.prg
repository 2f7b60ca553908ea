	DO WHILE x
  	USE cust
 	 PICTURE "999"
