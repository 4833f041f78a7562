Alias
x
t
99999999
