#pragma once
// The limits of the HTTP server: how many connections, how large a request, how long a client
// may take.

struct HttpLimits
{
    int connections = 2048;         // open connections in total
    int perAddress = 32;            // open connections from one client address
    int requestBytes = 16 * 1024;   // request line, headers and body together
    int headerSeconds = 10;         // for a new connection to send its first request whole, however slowly
    int idleSeconds = 30;           // a connection without traffic is closed after this
    int threads = 0;                // threads that serve the connections; 0: one per core
};
