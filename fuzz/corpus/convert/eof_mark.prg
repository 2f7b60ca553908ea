USE cust
