# Run=0
# Caption=Gonosz
select evil()
