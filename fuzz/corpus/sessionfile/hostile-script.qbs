Temporary
1
DATABASE NAME=/tmp/raktar.sqlite
QSQLITE3

2
select * from x;
delete from x
0
1
1
Névtelen.sql
0
SQL 1.
1
select 1
1
0
0
