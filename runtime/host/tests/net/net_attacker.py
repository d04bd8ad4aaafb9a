# The attacker of the networking run test: against a game serving framed TCP
# and raw WebSocket on 127.0.0.1 it sends random bytes, truncated frames, a
# header declaring 2 GB, a WebSocket frame declaring 2^63 bytes, floods a
# connection it never reads, and opens a thousand connections at once. After
# each attack a probe client that logged in first asks the game for its frame
# count, so each phase proves the game still serves. What it saw goes to the
# results file, one "name=value" a line.
# Usage: net_attacker.py TCP_PORT WS_PORT RESULTS
import base64, hashlib, os, random, resource, socket, struct, sys, time

tcp_port, ws_port, results = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
rng = random.Random(63)
out = {}

def exact(s, n):
    data = b""
    while len(data) < n:
        part = s.recv(n - len(data))
        if not part:
            raise EOFError
        data += part
    return data

def framed(payload):
    return struct.pack("<III", 0xDEADC0DE, 12, len(payload)) + payload

def connect(port, receive_buffer=0):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if receive_buffer:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    s.settimeout(60)
    s.connect(("127.0.0.1", port))
    return s

def login(s):
    if exact(s, 18) != b"KX:Studio-Connect\0":
        raise EOFError
    s.sendall(struct.pack("<IIII", 0x4F52564E, 0x1B2C3D4E, 16, 0))
    exact(s, 12)
    return s

def packet(s):
    return exact(s, struct.unpack("<III", exact(s, 12))[2])

def closed(s):
    # The server closed the connection: end of stream or a reset, never a time-out.
    try:
        while s.recv(65536):
            pass
        return True
    except (ConnectionResetError, BrokenPipeError):
        return True
    except socket.timeout:
        return False

def send_quietly(s, data):
    try:
        s.sendall(data)
    except (ConnectionResetError, BrokenPipeError):
        pass

probe = login(connect(tcp_port))
def ask(question):
    probe.sendall(framed(question))
    return packet(probe).decode()

def phase(name, attack):
    before = int(ask(b"frames?"))
    out[name] = str(attack())
    out[name + "_frames"] = str(int(ask(b"frames?")) - before)

def random_before_login():
    shut = 0
    for _ in range(20):
        s = connect(tcp_port)
        send_quietly(s, bytes(rng.getrandbits(8) for _ in range(65536)))
        shut += closed(s)
        s.close()
    return shut

def random_after_login():
    served = 0
    for i in range(5):
        s = login(connect(tcp_port))
        s.sendall(bytes(rng.getrandbits(8) for _ in range(65536)))
        # Garbage is dropped with whatever arrived with it: ask until answered.
        s.settimeout(1)
        for attempt in range(60):
            s.sendall(framed(b"echo:after garbage %d" % i))
            try:
                if packet(s) == b"after garbage %d" % i:
                    served += 1
                    break
            except socket.timeout:
                pass
        s.close()
    return served

def truncated():
    whole = framed(b"echo:" + b"x" * 995)
    s = login(connect(tcp_port))
    s.sendall(whole[:600])
    ask(b"frames?")
    ask(b"frames?")
    s.sendall(whole[600:])
    ok = packet(s) == b"x" * 995
    # Half a frame and then gone: the game sees the client leave.
    left = login(connect(tcp_port))
    left.sendall(whole[:300])
    left.close()
    s.close()
    return int(ok)

def header_2gb():
    s = login(connect(tcp_port))
    s.sendall(struct.pack("<III", 0xDEADC0DE, 12, 0x80000000) + b"abc")
    return int(closed(s))

def websocket_2_63():
    s = connect(ws_port)
    key = base64.b64encode(os.urandom(16)).decode()
    s.sendall(("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: " + key + "\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
    answer = b""
    while b"\r\n\r\n" not in answer:
        answer += exact(s, 1)
    if not answer.startswith(b"HTTP/1.1 101"):
        return "not upgraded"
    s.sendall(bytes([0x82, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0]) + os.urandom(4) + b"some bytes")
    return int(closed(s))

def never_reads():
    s = login(connect(tcp_port, receive_buffer=4096))
    s.sendall(framed(b"flood me"))
    for _ in range(600):
        if ask(b"flooded?") == "closed":
            break
        time.sleep(0.1)
    return int(closed(s))

def thousand():
    conns = [connect(tcp_port) for _ in range(1000)]
    # All at once, within the login time-out: every greeting, every login, every welcome.
    greeted = [exact(s, 18) == b"KX:Studio-Connect\0" for s in conns]
    for s in conns:
        s.sendall(struct.pack("<IIII", 0x4F52564E, 0x1B2C3D4E, 16, 0))
    served = sum(1 for s, ok in zip(conns, greeted) if ok and len(exact(s, 12)) == 12)
    extra = [connect(tcp_port) for _ in range(30)]
    refused = 0
    for s in extra:
        first = exact(s, 6)
        if first == b"KX:BYE":
            refused += closed(s)
        else:
            served += 1
    for s in conns + extra:
        s.close()
    return "%d/%d" % (served, refused)

phase("random_before_login", random_before_login)
phase("random_after_login", random_after_login)
phase("truncated", truncated)
phase("header_2gb", header_2gb)
phase("websocket_2_63", websocket_2_63)
phase("never_reads", never_reads)
phase("thousand", thousand)
out["probe"] = ask(b"echo:still here")
with open(results + ".part", "w") as f:
    for k, v in out.items():
        f.write(k + "=" + v + "\n")
os.rename(results + ".part", results)
probe.sendall(framed(b"bye"))
time.sleep(0.5)
