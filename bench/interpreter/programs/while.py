x = 0
while x < 200000:
    x = x + 1
