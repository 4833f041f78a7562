Alias
x
t
0
1
0
0
3
Detail 1
d1
1
id
1
Detail 2
d2
1
mid
0
Detail 3
d3
0

0
0
