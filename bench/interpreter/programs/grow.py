x = 1
for _ in range(1000000):
    x = x * 1.0001
