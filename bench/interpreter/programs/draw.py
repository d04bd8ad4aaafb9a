pixels = bytearray(1000 * 700)
x = 0
for _ in range(100000):
    x = x + 1
    cx, cy = int(x / 1000), 300
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            if 0 <= cx + dx < 1000:
                pixels[(cy + dy) * 1000 + cx + dx] = 255
