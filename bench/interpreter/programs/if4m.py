x = y = 0
for _ in range(4000000):
    x = x + 1
    if x > 500:
        y = y + 1
