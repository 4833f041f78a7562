Temporary
4
HOST=localhost
USER NAME=quib
PASSWORD=secret
CONNECT OPTIONS=sslmode=disable password=hidden
QPSQL1

0
0
0
1
Névtelen.sql
0
SQL 1.
0
1
0
1
t
0
0
1
0
0
