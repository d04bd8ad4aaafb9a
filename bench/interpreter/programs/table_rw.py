t = [[0] for _ in range(10)]
v = 0
for i in range(1, 1000001):
    t[0][0] = i
    v = t[0][0]
