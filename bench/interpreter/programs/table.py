t = [[0] for _ in range(10000)]
i = 0
for _ in range(10000):
    i = i + 1
    t[i - 1][0] = i
