# Caption=Kettõ
select * from x;
delete from x
