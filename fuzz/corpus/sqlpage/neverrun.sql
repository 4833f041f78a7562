# Run=0
# Caption=SQL 1.
select * from t
