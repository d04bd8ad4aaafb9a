def doppio(n):
    return n * 2
y = 0
for i in range(1, 100001):
    y = doppio(i)
