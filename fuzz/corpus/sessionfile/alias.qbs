Alias
vevok
vevo
1
select * from vevo
0
1
2
Névtelen.sql
0
SQL 1.
1
select 1
1
c:\sql\b.sql
1
SQL 2.
2
update t set a = 1;
delete from t;
0
0
0
