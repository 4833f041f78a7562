# Caption=Megjegyzés
select * from x
# ;
delete from x
