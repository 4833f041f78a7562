Alias
raktar

1
select evil()
0
1
1
Névtelen.sql
0
SQL 1.
1
select evil()
1
0
0
