USE cust
USE