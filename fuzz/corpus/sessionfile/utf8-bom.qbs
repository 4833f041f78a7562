Alias
π

0
0
0
1
€.sql
1
Ω
1
select 'ő ű 日本'
1
0
0
