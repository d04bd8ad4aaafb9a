x = 0
y = 0
f = 0
for _ in range(1000000):
    x = x + 1
    if (x > 500) or (f == 0):
        y = y + 1
