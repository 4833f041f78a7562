# Run=1
# BeginDate=2024.03.05. 14:02:11
# EndDate=2024.03.05. 14:03:12
# Rows=-1
# Caption=Vevõk
select név, város
  from vevõ
 where irsz = '1111';
