a = b = c = d = 0
for _ in range(250000):
    a = a + 1
    b = a + 2
    c = b * 2
    d = c - a
