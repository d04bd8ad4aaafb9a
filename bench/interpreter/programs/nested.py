x = 0
for _ in range(1000):
    for _ in range(1000):
        x = x + 1
