Temporary
1
DATABASE NAME=/tmp/raktar.sqlite
QSQLITE3

1
delete from x returning id
0
1
1
Névtelen.sql
0
SQL 1.
1
select 1
0
0
1

1
select * from x where id in (select id from x)
0
1
1
Névtelen.sql
0
SQL 1.
1
update x set name = 1
1
0
