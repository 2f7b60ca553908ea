USE cust
SELE 2
ZAP
