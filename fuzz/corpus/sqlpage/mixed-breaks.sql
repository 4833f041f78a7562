select 1select 2
# Caption=first
# Caption=second
#
no final break