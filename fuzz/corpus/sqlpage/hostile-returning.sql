# Caption=Visszaadó
select 1
-- ;
delete from x returning id
