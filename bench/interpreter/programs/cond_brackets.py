x = y = 0
f = 1
for _ in range(250000):
    x = x + 1
    if (x > 500) or (f == 0):
        y = y + 1
