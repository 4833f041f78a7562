# Caption=Törlés
with d as (delete from x returning *) select * from d
