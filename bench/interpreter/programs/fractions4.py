a = 1
b = c = d = 0
for _ in range(250000):
    a = (a + 1) / 2
    b = a * 1.5 + 0.25
    c = (b - a) * (a + 2)
    d = c / 3 - 0.5
