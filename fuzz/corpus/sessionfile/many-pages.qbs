Temporary
0


0
0
0
300
Névtelen.sql
0
SQL 1.
1
select 0
0
Névtelen.sql
0
SQL 2.
1
select 1
0
Névtelen.sql
0
SQL 3.
1
select 2
0
Névtelen.sql
0
SQL 4.
1
select 3
0
Névtelen.sql
0
SQL 5.
1
select 4
0
Névtelen.sql
0
SQL 6.
1
select 5
0
Névtelen.sql
0
SQL 7.
1
select 6
0
Névtelen.sql
0
SQL 8.
1
select 7
0
Névtelen.sql
0
SQL 9.
1
select 8
0
Névtelen.sql
0
SQL 10.
1
select 9
0
Névtelen.sql
0
SQL 11.
1
select 10
0
Névtelen.sql
0
SQL 12.
1
select 11
0
Névtelen.sql
0
SQL 13.
1
select 12
0
Névtelen.sql
0
SQL 14.
1
select 13
0
Névtelen.sql
0
SQL 15.
1
select 14
0
Névtelen.sql
0
SQL 16.
1
select 15
0
Névtelen.sql
0
SQL 17.
1
select 16
0
Névtelen.sql
0
SQL 18.
1
select 17
0
Névtelen.sql
0
SQL 19.
1
select 18
0
Névtelen.sql
0
SQL 20.
1
select 19
0
Névtelen.sql
0
SQL 21.
1
select 20
0
Névtelen.sql
0
SQL 22.
1
select 21
0
Névtelen.sql
0
SQL 23.
1
select 22
0
Névtelen.sql
0
SQL 24.
1
select 23
0
Névtelen.sql
0
SQL 25.
1
select 24
0
Névtelen.sql
0
SQL 26.
1
select 25
0
Névtelen.sql
0
SQL 27.
1
select 26
0
Névtelen.sql
0
SQL 28.
1
select 27
0
Névtelen.sql
0
SQL 29.
1
select 28
0
Névtelen.sql
0
SQL 30.
1
select 29
0
Névtelen.sql
0
SQL 31.
1
select 30
0
Névtelen.sql
0
SQL 32.
1
select 31
0
Névtelen.sql
0
SQL 33.
1
select 32
0
Névtelen.sql
0
SQL 34.
1
select 33
0
Névtelen.sql
0
SQL 35.
1
select 34
0
Névtelen.sql
0
SQL 36.
1
select 35
0
Névtelen.sql
0
SQL 37.
1
select 36
0
Névtelen.sql
0
SQL 38.
1
select 37
0
Névtelen.sql
0
SQL 39.
1
select 38
0
Névtelen.sql
0
SQL 40.
1
select 39
0
Névtelen.sql
0
SQL 41.
1
select 40
0
Névtelen.sql
0
SQL 42.
1
select 41
0
Névtelen.sql
0
SQL 43.
1
select 42
0
Névtelen.sql
0
SQL 44.
1
select 43
0
Névtelen.sql
0
SQL 45.
1
select 44
0
Névtelen.sql
0
SQL 46.
1
select 45
0
Névtelen.sql
0
SQL 47.
1
select 46
0
Névtelen.sql
0
SQL 48.
1
select 47
0
Névtelen.sql
0
SQL 49.
1
select 48
0
Névtelen.sql
0
SQL 50.
1
select 49
0
Névtelen.sql
0
SQL 51.
1
select 50
0
Névtelen.sql
0
SQL 52.
1
select 51
0
Névtelen.sql
0
SQL 53.
1
select 52
0
Névtelen.sql
0
SQL 54.
1
select 53
0
Névtelen.sql
0
SQL 55.
1
select 54
0
Névtelen.sql
0
SQL 56.
1
select 55
0
Névtelen.sql
0
SQL 57.
1
select 56
0
Névtelen.sql
0
SQL 58.
1
select 57
0
Névtelen.sql
0
SQL 59.
1
select 58
0
Névtelen.sql
0
SQL 60.
1
select 59
0
Névtelen.sql
0
SQL 61.
1
select 60
0
Névtelen.sql
0
SQL 62.
1
select 61
0
Névtelen.sql
0
SQL 63.
1
select 62
0
Névtelen.sql
0
SQL 64.
1
select 63
0
Névtelen.sql
0
SQL 65.
1
select 64
0
Névtelen.sql
0
SQL 66.
1
select 65
0
Névtelen.sql
0
SQL 67.
1
select 66
0
Névtelen.sql
0
SQL 68.
1
select 67
0
Névtelen.sql
0
SQL 69.
1
select 68
0
Névtelen.sql
0
SQL 70.
1
select 69
0
Névtelen.sql
0
SQL 71.
1
select 70
0
Névtelen.sql
0
SQL 72.
1
select 71
0
Névtelen.sql
0
SQL 73.
1
select 72
0
Névtelen.sql
0
SQL 74.
1
select 73
0
Névtelen.sql
0
SQL 75.
1
select 74
0
Névtelen.sql
0
SQL 76.
1
select 75
0
Névtelen.sql
0
SQL 77.
1
select 76
0
Névtelen.sql
0
SQL 78.
1
select 77
0
Névtelen.sql
0
SQL 79.
1
select 78
0
Névtelen.sql
0
SQL 80.
1
select 79
0
Névtelen.sql
0
SQL 81.
1
select 80
0
Névtelen.sql
0
SQL 82.
1
select 81
0
Névtelen.sql
0
SQL 83.
1
select 82
0
Névtelen.sql
0
SQL 84.
1
select 83
0
Névtelen.sql
0
SQL 85.
1
select 84
0
Névtelen.sql
0
SQL 86.
1
select 85
0
Névtelen.sql
0
SQL 87.
1
select 86
0
Névtelen.sql
0
SQL 88.
1
select 87
0
Névtelen.sql
0
SQL 89.
1
select 88
0
Névtelen.sql
0
SQL 90.
1
select 89
0
Névtelen.sql
0
SQL 91.
1
select 90
0
Névtelen.sql
0
SQL 92.
1
select 91
0
Névtelen.sql
0
SQL 93.
1
select 92
0
Névtelen.sql
0
SQL 94.
1
select 93
0
Névtelen.sql
0
SQL 95.
1
select 94
0
Névtelen.sql
0
SQL 96.
1
select 95
0
Névtelen.sql
0
SQL 97.
1
select 96
0
Névtelen.sql
0
SQL 98.
1
select 97
0
Névtelen.sql
0
SQL 99.
1
select 98
0
Névtelen.sql
0
SQL 100.
1
select 99
0
Névtelen.sql
0
SQL 101.
1
select 100
0
Névtelen.sql
0
SQL 102.
1
select 101
0
Névtelen.sql
0
SQL 103.
1
select 102
0
Névtelen.sql
0
SQL 104.
1
select 103
0
Névtelen.sql
0
SQL 105.
1
select 104
0
Névtelen.sql
0
SQL 106.
1
select 105
0
Névtelen.sql
0
SQL 107.
1
select 106
0
Névtelen.sql
0
SQL 108.
1
select 107
0
Névtelen.sql
0
SQL 109.
1
select 108
0
Névtelen.sql
0
SQL 110.
1
select 109
0
Névtelen.sql
0
SQL 111.
1
select 110
0
Névtelen.sql
0
SQL 112.
1
select 111
0
Névtelen.sql
0
SQL 113.
1
select 112
0
Névtelen.sql
0
SQL 114.
1
select 113
0
Névtelen.sql
0
SQL 115.
1
select 114
0
Névtelen.sql
0
SQL 116.
1
select 115
0
Névtelen.sql
0
SQL 117.
1
select 116
0
Névtelen.sql
0
SQL 118.
1
select 117
0
Névtelen.sql
0
SQL 119.
1
select 118
0
Névtelen.sql
0
SQL 120.
1
select 119
0
Névtelen.sql
0
SQL 121.
1
select 120
0
Névtelen.sql
0
SQL 122.
1
select 121
0
Névtelen.sql
0
SQL 123.
1
select 122
0
Névtelen.sql
0
SQL 124.
1
select 123
0
Névtelen.sql
0
SQL 125.
1
select 124
0
Névtelen.sql
0
SQL 126.
1
select 125
0
Névtelen.sql
0
SQL 127.
1
select 126
0
Névtelen.sql
0
SQL 128.
1
select 127
0
Névtelen.sql
0
SQL 129.
1
select 128
0
Névtelen.sql
0
SQL 130.
1
select 129
0
Névtelen.sql
0
SQL 131.
1
select 130
0
Névtelen.sql
0
SQL 132.
1
select 131
0
Névtelen.sql
0
SQL 133.
1
select 132
0
Névtelen.sql
0
SQL 134.
1
select 133
0
Névtelen.sql
0
SQL 135.
1
select 134
0
Névtelen.sql
0
SQL 136.
1
select 135
0
Névtelen.sql
0
SQL 137.
1
select 136
0
Névtelen.sql
0
SQL 138.
1
select 137
0
Névtelen.sql
0
SQL 139.
1
select 138
0
Névtelen.sql
0
SQL 140.
1
select 139
0
Névtelen.sql
0
SQL 141.
1
select 140
0
Névtelen.sql
0
SQL 142.
1
select 141
0
Névtelen.sql
0
SQL 143.
1
select 142
0
Névtelen.sql
0
SQL 144.
1
select 143
0
Névtelen.sql
0
SQL 145.
1
select 144
0
Névtelen.sql
0
SQL 146.
1
select 145
0
Névtelen.sql
0
SQL 147.
1
select 146
0
Névtelen.sql
0
SQL 148.
1
select 147
0
Névtelen.sql
0
SQL 149.
1
select 148
0
Névtelen.sql
0
SQL 150.
1
select 149
0
Névtelen.sql
0
SQL 151.
1
select 150
1
Névtelen.sql
0
SQL 152.
1
select 151
0
Névtelen.sql
0
SQL 153.
1
select 152
0
Névtelen.sql
0
SQL 154.
1
select 153
0
Névtelen.sql
0
SQL 155.
1
select 154
0
Névtelen.sql
0
SQL 156.
1
select 155
0
Névtelen.sql
0
SQL 157.
1
select 156
0
Névtelen.sql
0
SQL 158.
1
select 157
0
Névtelen.sql
0
SQL 159.
1
select 158
0
Névtelen.sql
0
SQL 160.
1
select 159
0
Névtelen.sql
0
SQL 161.
1
select 160
0
Névtelen.sql
0
SQL 162.
1
select 161
0
Névtelen.sql
0
SQL 163.
1
select 162
0
Névtelen.sql
0
SQL 164.
1
select 163
0
Névtelen.sql
0
SQL 165.
1
select 164
0
Névtelen.sql
0
SQL 166.
1
select 165
0
Névtelen.sql
0
SQL 167.
1
select 166
0
Névtelen.sql
0
SQL 168.
1
select 167
0
Névtelen.sql
0
SQL 169.
1
select 168
0
Névtelen.sql
0
SQL 170.
1
select 169
0
Névtelen.sql
0
SQL 171.
1
select 170
0
Névtelen.sql
0
SQL 172.
1
select 171
0
Névtelen.sql
0
SQL 173.
1
select 172
0
Névtelen.sql
0
SQL 174.
1
select 173
0
Névtelen.sql
0
SQL 175.
1
select 174
0
Névtelen.sql
0
SQL 176.
1
select 175
0
Névtelen.sql
0
SQL 177.
1
select 176
0
Névtelen.sql
0
SQL 178.
1
select 177
0
Névtelen.sql
0
SQL 179.
1
select 178
0
Névtelen.sql
0
SQL 180.
1
select 179
0
Névtelen.sql
0
SQL 181.
1
select 180
0
Névtelen.sql
0
SQL 182.
1
select 181
0
Névtelen.sql
0
SQL 183.
1
select 182
0
Névtelen.sql
0
SQL 184.
1
select 183
0
Névtelen.sql
0
SQL 185.
1
select 184
0
Névtelen.sql
0
SQL 186.
1
select 185
0
Névtelen.sql
0
SQL 187.
1
select 186
0
Névtelen.sql
0
SQL 188.
1
select 187
0
Névtelen.sql
0
SQL 189.
1
select 188
0
Névtelen.sql
0
SQL 190.
1
select 189
0
Névtelen.sql
0
SQL 191.
1
select 190
0
Névtelen.sql
0
SQL 192.
1
select 191
0
Névtelen.sql
0
SQL 193.
1
select 192
0
Névtelen.sql
0
SQL 194.
1
select 193
0
Névtelen.sql
0
SQL 195.
1
select 194
0
Névtelen.sql
0
SQL 196.
1
select 195
0
Névtelen.sql
0
SQL 197.
1
select 196
0
Névtelen.sql
0
SQL 198.
1
select 197
0
Névtelen.sql
0
SQL 199.
1
select 198
0
Névtelen.sql
0
SQL 200.
1
select 199
0
Névtelen.sql
0
SQL 201.
1
select 200
0
Névtelen.sql
0
SQL 202.
1
select 201
0
Névtelen.sql
0
SQL 203.
1
select 202
0
Névtelen.sql
0
SQL 204.
1
select 203
0
Névtelen.sql
0
SQL 205.
1
select 204
0
Névtelen.sql
0
SQL 206.
1
select 205
0
Névtelen.sql
0
SQL 207.
1
select 206
0
Névtelen.sql
0
SQL 208.
1
select 207
0
Névtelen.sql
0
SQL 209.
1
select 208
0
Névtelen.sql
0
SQL 210.
1
select 209
0
Névtelen.sql
0
SQL 211.
1
select 210
0
Névtelen.sql
0
SQL 212.
1
select 211
0
Névtelen.sql
0
SQL 213.
1
select 212
0
Névtelen.sql
0
SQL 214.
1
select 213
0
Névtelen.sql
0
SQL 215.
1
select 214
0
Névtelen.sql
0
SQL 216.
1
select 215
0
Névtelen.sql
0
SQL 217.
1
select 216
0
Névtelen.sql
0
SQL 218.
1
select 217
0
Névtelen.sql
0
SQL 219.
1
select 218
0
Névtelen.sql
0
SQL 220.
1
select 219
0
Névtelen.sql
0
SQL 221.
1
select 220
0
Névtelen.sql
0
SQL 222.
1
select 221
0
Névtelen.sql
0
SQL 223.
1
select 222
0
Névtelen.sql
0
SQL 224.
1
select 223
0
Névtelen.sql
0
SQL 225.
1
select 224
0
Névtelen.sql
0
SQL 226.
1
select 225
0
Névtelen.sql
0
SQL 227.
1
select 226
0
Névtelen.sql
0
SQL 228.
1
select 227
0
Névtelen.sql
0
SQL 229.
1
select 228
0
Névtelen.sql
0
SQL 230.
1
select 229
0
Névtelen.sql
0
SQL 231.
1
select 230
0
Névtelen.sql
0
SQL 232.
1
select 231
0
Névtelen.sql
0
SQL 233.
1
select 232
0
Névtelen.sql
0
SQL 234.
1
select 233
0
Névtelen.sql
0
SQL 235.
1
select 234
0
Névtelen.sql
0
SQL 236.
1
select 235
0
Névtelen.sql
0
SQL 237.
1
select 236
0
Névtelen.sql
0
SQL 238.
1
select 237
0
Névtelen.sql
0
SQL 239.
1
select 238
0
Névtelen.sql
0
SQL 240.
1
select 239
0
Névtelen.sql
0
SQL 241.
1
select 240
0
Névtelen.sql
0
SQL 242.
1
select 241
0
Névtelen.sql
0
SQL 243.
1
select 242
0
Névtelen.sql
0
SQL 244.
1
select 243
0
Névtelen.sql
0
SQL 245.
1
select 244
0
Névtelen.sql
0
SQL 246.
1
select 245
0
Névtelen.sql
0
SQL 247.
1
select 246
0
Névtelen.sql
0
SQL 248.
1
select 247
0
Névtelen.sql
0
SQL 249.
1
select 248
0
Névtelen.sql
0
SQL 250.
1
select 249
0
Névtelen.sql
0
SQL 251.
1
select 250
0
Névtelen.sql
0
SQL 252.
1
select 251
0
Névtelen.sql
0
SQL 253.
1
select 252
0
Névtelen.sql
0
SQL 254.
1
select 253
0
Névtelen.sql
0
SQL 255.
1
select 254
0
Névtelen.sql
0
SQL 256.
1
select 255
0
Névtelen.sql
0
SQL 257.
1
select 256
0
Névtelen.sql
0
SQL 258.
1
select 257
0
Névtelen.sql
0
SQL 259.
1
select 258
0
Névtelen.sql
0
SQL 260.
1
select 259
0
Névtelen.sql
0
SQL 261.
1
select 260
0
Névtelen.sql
0
SQL 262.
1
select 261
0
Névtelen.sql
0
SQL 263.
1
select 262
0
Névtelen.sql
0
SQL 264.
1
select 263
0
Névtelen.sql
0
SQL 265.
1
select 264
0
Névtelen.sql
0
SQL 266.
1
select 265
0
Névtelen.sql
0
SQL 267.
1
select 266
0
Névtelen.sql
0
SQL 268.
1
select 267
0
Névtelen.sql
0
SQL 269.
1
select 268
0
Névtelen.sql
0
SQL 270.
1
select 269
0
Névtelen.sql
0
SQL 271.
1
select 270
0
Névtelen.sql
0
SQL 272.
1
select 271
0
Névtelen.sql
0
SQL 273.
1
select 272
0
Névtelen.sql
0
SQL 274.
1
select 273
0
Névtelen.sql
0
SQL 275.
1
select 274
0
Névtelen.sql
0
SQL 276.
1
select 275
0
Névtelen.sql
0
SQL 277.
1
select 276
0
Névtelen.sql
0
SQL 278.
1
select 277
0
Névtelen.sql
0
SQL 279.
1
select 278
0
Névtelen.sql
0
SQL 280.
1
select 279
0
Névtelen.sql
0
SQL 281.
1
select 280
0
Névtelen.sql
0
SQL 282.
1
select 281
0
Névtelen.sql
0
SQL 283.
1
select 282
0
Névtelen.sql
0
SQL 284.
1
select 283
0
Névtelen.sql
0
SQL 285.
1
select 284
0
Névtelen.sql
0
SQL 286.
1
select 285
0
Névtelen.sql
0
SQL 287.
1
select 286
0
Névtelen.sql
0
SQL 288.
1
select 287
0
Névtelen.sql
0
SQL 289.
1
select 288
0
Névtelen.sql
0
SQL 290.
1
select 289
0
Névtelen.sql
0
SQL 291.
1
select 290
0
Névtelen.sql
0
SQL 292.
1
select 291
0
Névtelen.sql
0
SQL 293.
1
select 292
0
Névtelen.sql
0
SQL 294.
1
select 293
0
Névtelen.sql
0
SQL 295.
1
select 294
0
Névtelen.sql
0
SQL 296.
1
select 295
0
Névtelen.sql
0
SQL 297.
1
select 296
0
Névtelen.sql
0
SQL 298.
1
select 297
0
Névtelen.sql
0
SQL 299.
1
select 298
0
Névtelen.sql
0
SQL 300.
1
select 299
0
0
0
