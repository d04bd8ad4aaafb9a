t = [[0] for _ in range(10)]
t[0][0] = 7
somma = 0
for _ in range(100000):
    v = t[0][0]
    somma = somma + v
