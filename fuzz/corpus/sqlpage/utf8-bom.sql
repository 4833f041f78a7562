# Run=0
# Caption=Ελληνικά
select '日本' as x;
# comment
insert into t values (1);
