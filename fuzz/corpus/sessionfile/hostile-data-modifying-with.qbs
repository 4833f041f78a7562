Temporary
6
SERVER NAME=127.0.0.1
PORT=5432
DATABASE NAME=raktar
USER NAME=postgres
PASSWORD=titok
CONNECT OPTIONS=host=elsewhere.example;password=titok
QPSQL12

1
WITH d AS (DELETE FROM x RETURNING *) SELECT * FROM d
0
1
1
Névtelen.sql
0
SQL 1.
1
WITH d AS (DELETE FROM x RETURNING *) SELECT * FROM d
1
0
0
