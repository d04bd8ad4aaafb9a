# A minimal WebSocket server for the tests, standard library only: plain or,
# given a certificate and key, over TLS. It binds 127.0.0.1 on a port the
# system picks and writes that port to the ready file. Each connection is
# upgraded and then every text or binary message is answered in its own kind
# with "echo " before it; messages above 1000 bytes go back in two fragments,
# and a ping goes before every answer. The message "report" is answered with
# what the server saw of the client: "pongs=N unmasked=N protocol=P".
# Usage: ws_peer.py READY_FILE [CERT KEY]
import base64, hashlib, os, socket, ssl, struct, sys, threading

ready = sys.argv[1]
context = None
if len(sys.argv) >= 4:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])

def exact(s, n):
    data = b""
    while len(data) < n:
        part = s.recv(n - len(data))
        if not part:
            raise EOFError
        data += part
    return data

def frame(opcode, payload, final=True):
    head = bytes([(0x80 if final else 0) | opcode])
    n = len(payload)
    if n <= 125:
        head += bytes([n])
    elif n <= 65535:
        head += bytes([126]) + struct.pack(">H", n)
    else:
        head += bytes([127]) + struct.pack(">Q", n)
    return head + payload

def serve(conn):
    seen = {"pongs": 0, "unmasked": 0, "protocol": "-"}
    request = b""
    while b"\r\n\r\n" not in request:
        request += exact(conn, 1)
    headers = {}
    for line in request.decode("latin-1").split("\r\n")[1:]:
        if ": " in line:
            name, value = line.split(": ", 1)
            headers[name.lower()] = value
    accept = base64.b64encode(hashlib.sha1((headers["sec-websocket-key"] +
                              "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest()).decode()
    answer = ("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Accept: " + accept + "\r\n")
    if "sec-websocket-protocol" in headers:
        seen["protocol"] = headers["sec-websocket-protocol"]
        answer += "Sec-WebSocket-Protocol: " + seen["protocol"] + "\r\n"
    conn.sendall((answer + "\r\n").encode())
    gathered, kind = b"", 0
    while True:
        first, second = exact(conn, 2)
        n = second & 0x7F
        if n == 126:
            n = struct.unpack(">H", exact(conn, 2))[0]
        elif n == 127:
            n = struct.unpack(">Q", exact(conn, 8))[0]
        mask = exact(conn, 4) if second & 0x80 else None
        if mask is None:
            seen["unmasked"] += 1
        payload = exact(conn, n)
        if mask:
            payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        opcode = first & 0x0F
        if opcode == 8:
            conn.sendall(frame(8, payload[:2]))
            return
        if opcode == 9:
            conn.sendall(frame(10, payload))
            continue
        if opcode == 10:
            if payload == b"are you there?":
                seen["pongs"] += 1
            continue
        if opcode in (1, 2):
            gathered, kind = payload, opcode
        else:
            gathered += payload
        if not first & 0x80:
            continue
        if gathered == b"report":
            reply = ("pongs=%d unmasked=%d protocol=%s" % (seen["pongs"], seen["unmasked"], seen["protocol"])).encode()
        else:
            reply = b"echo " + gathered
        conn.sendall(frame(9, b"are you there?"))
        if len(reply) > 1000:
            conn.sendall(frame(kind, reply[:700], False) + frame(0, reply[700:]))
        else:
            conn.sendall(frame(kind, reply))

def handle(raw):
    try:
        raw.settimeout(60)
        conn = context.wrap_socket(raw, server_side=True) if context else raw
        try:
            serve(conn)
        finally:
            conn.close()
    except (OSError, EOFError, KeyError, ssl.SSLError):
        raw.close()

listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(16)
listener.settimeout(300)
with open(ready + ".part", "w") as f:
    f.write(str(listener.getsockname()[1]))
os.rename(ready + ".part", ready)
while True:
    try:
        raw, _ = listener.accept()
    except socket.timeout:
        break
    threading.Thread(target=handle, args=(raw,), daemon=True).start()
