a
b


c

d