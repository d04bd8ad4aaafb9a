a = "si"
b = "no"
k = 0
y = 0
for _ in range(1000000):
    k = 1 - k
    if k == 1:
        a = "si"
    if k == 0:
        a = "no"
    if a == "si":
        if b == "no":
            y = y + 1
