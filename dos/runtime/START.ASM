; QUORVANE.EXE's start-up: from DOS's real mode into 32-bit protected mode, and back down
; to real mode for every DOS or BIOS call.
;
; The program is one flat image, linked at offset 0 (quorvane.ld): this file's 16-bit part
; first, then the 32-bit code and data, then the zeroed data and the stack. DOS loads the
; image right after the PSP; its linear address B is the base of every protected-mode
; segment, so that an offset is the same in real mode (segment B/16) and in protected mode,
; and a pointer of the C++ code is an offset into the image. Memory below the image (the
; PSP, the video memory at B8000h) is reached through offsets that wrap around 4 GiB.
;
; Selectors: 08h code and 10h data (32-bit, 4 GiB), 18h code and 20h data (16-bit, 64 KiB,
; for the way down), 28h the thread pointer (GS, as the C++ runtime's thread-local data
; expects it; qv_set_thread_pointer).
;
; Interrupts are off in protected mode and on in real mode during each call, where the
; BIOS's timer and keyboard get the ones that came meanwhile. Processor exceptions go to
; qv_fault (fault.c), which emulates CMOV (the C++ runtime's libraries are built for a
; 686) and ends the program on anything else; so do INT 30h-3Fh, the CMOVcc instructions
; that make-exe.sh rewrote (a software interrupt is far cheaper than a fault in an
; emulator).
;
; DOS's hardware and keyboard interrupts are the program's while it runs: a critical error
; (INT 24h: a drive not ready, a write-protected disk, a sector not found) fails the DOS
; call that met it, which the program reports like any other failed call, so DOS never
; stops at "Abort, Retry, Fail?"; Ctrl-C (INT 23h, with DOS's break checking on for every
; DOS call) and Ctrl-Break (INT 1Bh) are noted in real mode and, back in protected mode
; after the call, handed to qv_on_break (the platform's ending signal), or end the program
; where none is set. DOS puts INT 23h and 24h back from the PSP when the program ends;
; INT 1Bh and the break checking are put back by exit16, which also gives the extended
; memory back: every end of the program goes through it (qv_real_exit).
;
; The program needs a 486 (the C++ code is built for one) in real mode: on an older
; processor, or in virtual-8086 mode (a memory manager such as EMM386, a DOS box of an
; operating system), it says so in one line and ends with errorlevel 1.

        cpu     486

SEL_CODE32      equ 08h
SEL_DATA32      equ 10h
SEL_CODE16      equ 18h
SEL_DATA16      equ 20h
SEL_TLS         equ 28h

RM_STACK_SIZE   equ 4096
PM_STACK_SIZE   equ 65536
XMS_MOST_KB     equ 8192
; Gates 0-31 the processor's exceptions, 30h-3Fh the CMOVcc that make-exe.sh made INT 30h+cc.
IDT_GATES       equ 40h

        extern  qv_start                ; runtime.c: never returns
        extern  qv_fault                ; fault.c
        extern  __bss_start, __bss_end, __noinit_end

        global  qv_entry16, qv_rm_stack_top
        global  qv_real_interrupt, qv_real_exit, qv_set_thread_pointer, qv_xms_start, qv_xms_size
        global  qv_image_base, qv_psp_segment, qv_heap_start, qv_heap_end, qv_on_break

; ---- the 16-bit part: real mode, and the way down from protected mode -----------------
        section .stub16 progbits alloc exec write align=16
        bits    16

qv_entry16:
        mov     ax, cs
        mov     ds, ax
        mov     [qv_psp_segment], es
        cld

        ; An 8086 or 80186 keeps FLAGS bits 12-15 set.
        pushf
        pop     ax
        mov     cx, ax
        and     ax, 0FFFh
        push    ax
        popf
        pushf
        pop     ax
        and     ax, 0F000h
        cmp     ax, 0F000h
        je      .old_cpu
        ; A 286 in real mode keeps them clear.
        or      cx, 0F000h
        push    cx
        popf
        pushf
        pop     ax
        test    ax, 0F000h
        jz      .old_cpu
        ; A 386 cannot set the alignment-check flag (EFLAGS bit 18)...
        pushfd
        pop     eax
        mov     ecx, eax
        xor     eax, 40000h
        push    eax
        popfd
        pushfd
        pop     eax
        push    ecx
        popfd
        xor     eax, ecx
        test    eax, 40000h
        jz      .old_cpu
        ; And a 486 instruction (XADD), under an invalid-opcode handler of this program's
        ; for the while: where it faults, the processor is older (or an emulation of one
        ; that lets the flag be set).
        push    es
        xor     ax, ax
        mov     es, ax
        cli
        mov     eax, [es:6 * 4]
        mov     [saved_int6], eax
        mov     word [es:6 * 4], invalid_opcode_probe
        mov     [es:6 * 4 + 2], cs
        sti
        xadd    al, al
        cli
        mov     eax, [saved_int6]
        mov     [es:6 * 4], eax
        sti
        pop     es
        cmp     byte [probe_faulted], 0
        jne     .old_cpu
        ; Protection enabled while DOS runs: virtual-8086 mode.
        smsw    ax
        test    al, 1
        jnz     .v86

        ; The image's linear address, and the memory DOS gave it: up to the segment that
        ; the PSP names as the end of the program's block.
        xor     eax, eax
        mov     ax, cs
        shl     eax, 4
        mov     [qv_image_base], eax
        mov     es, [qv_psp_segment]
        xor     edx, edx
        mov     dx, [es:2]
        shl     edx, 4
        sub     edx, eax                ; the end of the block, as an offset
        mov     ecx, __noinit_end
        add     ecx, 15
        and     ecx, ~15
        mov     [qv_heap_start], ecx
        mov     [qv_heap_end], edx
        add     ecx, 65536              ; the least heap worth starting with
        cmp     edx, ecx
        jb      .no_memory

        ; The critical-error, Ctrl-C and Ctrl-Break handlers, and break checking on.
        mov     ax, 2524h
        mov     dx, critical_error16
        int     21h
        mov     ax, 2523h
        mov     dx, control_c16
        int     21h
        push    es
        mov     ax, 351Bh
        int     21h
        mov     [saved_int1b], bx
        mov     [saved_int1b + 2], es
        pop     es
        mov     ax, 251Bh
        mov     dx, control_c16
        int     21h
        mov     byte [int1b_taken], 1
        mov     ax, 3300h
        int     21h
        mov     [saved_break], dl
        mov     ax, 3301h
        mov     dl, 1
        int     21h

        ; Extended memory for the heap too, where an XMS driver (HIMEM) has some: one block
        ; of up to XMS_MOST_KB, locked, its linear address known, A20 on. It is given back
        ; at the end (exit16), however the program ends.
        mov     ax, 4300h
        int     2Fh
        cmp     al, 80h
        jne     .xms_done
        mov     ax, 4310h
        int     2Fh
        mov     [xms_entry], bx
        mov     [xms_entry + 2], es
        mov     ah, 08h                 ; the largest free block, in KiB
        call    far [xms_entry]
        test    ax, ax
        jz      .xms_done
        cmp     ax, XMS_MOST_KB
        jbe     .xms_size
        mov     ax, XMS_MOST_KB
.xms_size:
        mov     [xms_kb], ax
        mov     dx, ax
        mov     ah, 09h                 ; allocate
        call    far [xms_entry]
        cmp     ax, 1
        jne     .xms_done
        mov     [xms_handle], dx
        mov     byte [xms_state], 1
        mov     ah, 0Ch                 ; lock: DX:BX its linear address
        call    far [xms_entry]
        cmp     ax, 1
        jne     .xms_done
        mov     [xms_linear], bx
        mov     [xms_linear + 2], dx
        mov     byte [xms_state], 2
        mov     ah, 05h                 ; A20 on
        call    far [xms_entry]
        cmp     ax, 1
        jne     .xms_done
        mov     byte [xms_state], 3
        xor     eax, eax
        mov     ax, [xms_kb]
        shl     eax, 10
        mov     [qv_xms_size], eax
        mov     eax, [xms_linear]
        sub     eax, [qv_image_base]
        mov     [qv_xms_start], eax
.xms_done:

        ; The descriptors' bases.
        mov     eax, [qv_image_base]
        mov     di, gdt + SEL_CODE32
        call    set_base
        mov     di, gdt + SEL_DATA32
        call    set_base
        mov     di, gdt + SEL_CODE16
        call    set_base
        mov     di, gdt + SEL_DATA16
        call    set_base
        mov     di, gdt + SEL_TLS
        call    set_base
        mov     eax, [qv_image_base]
        add     eax, gdt
        mov     [gdt_desc + 2], eax
        mov     eax, [qv_image_base]
        add     eax, idt
        mov     [pm_idt_desc + 2], eax
        mov     [rm_far + 2], cs

        cli
        lgdt    [gdt_desc]
        mov     eax, cr0
        or      al, 1
        mov     cr0, eax
        jmp     dword SEL_CODE32:pm_entry32

.old_cpu:
        mov     dx, msg_old_cpu
        jmp     short .refuse
.v86:
        mov     dx, msg_v86
        jmp     short .refuse
.no_memory:
        mov     dx, msg_no_memory
.refuse:
        mov     ah, 09h
        int     21h
        mov     ax, 4C01h
        int     21h

; The probe's handler: past the 3-byte XADD AL, AL, and its fault noted.
invalid_opcode_probe:
        push    bp
        mov     bp, sp
        add     word [bp + 2], 3
        mov     byte [cs:probe_faulted], 1
        pop     bp
        iret

; INT 24h: "fail" (AL 3), so the DOS call that met the error fails with error 83.
critical_error16:
        mov     al, 3
        iret

; INT 23h and INT 1Bh: the key noted for protected mode; the DOS call goes on.
control_c16:
        mov     byte [cs:qv_break_pending], 1
        iret

; EAX: the base of the descriptor at DS:DI.
set_base:
        push    eax
        mov     [di + 2], ax
        shr     eax, 16
        mov     [di + 4], al
        mov     [di + 7], ah
        pop     eax
        ret

; The way down: entered from qv_real_interrupt through selector 18h with the call's
; registers in rm_regs.
rm_down16:
        mov     ax, SEL_DATA16
        mov     ds, ax
        mov     es, ax
        mov     fs, ax
        mov     gs, ax
        mov     ss, ax
        mov     eax, cr0
        and     al, 0FEh
        mov     cr0, eax
        jmp     far [rm_far]
rm_real:
        mov     ax, cs
        mov     ds, ax
        mov     ss, ax
        mov     sp, qv_rm_stack_top
        lidt    [rm_idt_desc]
        cmp     byte [rm_exit], 0
        jne     exit16
        mov     es, [rm_es]
        mov     eax, [rm_eax]
        mov     ebx, [rm_ebx]
        mov     ecx, [rm_ecx]
        mov     edx, [rm_edx]
        mov     esi, [rm_esi]
        mov     edi, [rm_edi]
        mov     ebp, [rm_ebp]
        mov     ds, [rm_ds]
        sti
        db      0CDh                    ; INT n, n written by qv_real_interrupt
rm_int_number:
        db      21h
        cli
        mov     [cs:rm_eax], eax
        mov     [cs:rm_ebx], ebx
        mov     [cs:rm_ecx], ecx
        mov     [cs:rm_edx], edx
        mov     [cs:rm_esi], esi
        mov     [cs:rm_edi], edi
        mov     [cs:rm_ebp], ebp
        mov     [cs:rm_ds], ds
        mov     [cs:rm_es], es
        pushf
        pop     word [cs:rm_flags]
        mov     ax, cs
        mov     ds, ax
        mov     eax, cr0
        or      al, 1
        mov     cr0, eax
        jmp     dword SEL_CODE32:rm_up32

; The end (qv_real_exit): the extended memory given back, then DOS ends the program with
; the errorlevel in rm_eax.
exit16:
        sti
        cmp     byte [int1b_taken], 0
        je      .xms
        push    ds
        mov     ax, 251Bh
        lds     dx, [saved_int1b]
        int     21h
        pop     ds
        mov     ax, 3301h
        mov     dl, [saved_break]
        int     21h
.xms:
        cmp     byte [xms_state], 3
        jb      .unlock
        mov     ah, 06h                 ; A20 as it was
        call    far [xms_entry]
.unlock:
        cmp     byte [xms_state], 2
        jb      .free
        mov     ah, 0Dh
        mov     dx, [xms_handle]
        call    far [xms_entry]
.free:
        cmp     byte [xms_state], 1
        jb      .end
        mov     ah, 0Ah
        mov     dx, [xms_handle]
        call    far [xms_entry]
.end:
        mov     al, [rm_eax]
        mov     ah, 4Ch
        int     21h

        align   4
; The registers of a call, laid out as QvRegisters (dos/runtime/qv_dos.h).
rm_regs:
rm_eax: dd      0
rm_ebx: dd      0
rm_ecx: dd      0
rm_edx: dd      0
rm_esi: dd      0
rm_edi: dd      0
rm_ebp: dd      0
rm_ds:  dw      0
rm_es:  dw      0
rm_flags: dw    0
        dw      0
RM_REGS_SIZE    equ $ - rm_regs

qv_image_base:  dd 0
qv_xms_start:   dd 0                    ; the extended memory's block, as an offset
qv_xms_size:    dd 0
xms_entry:      dd 0
xms_linear:     dd 0
xms_handle:     dw 0
xms_kb:         dw 0
xms_state:      db 0                    ; 1 allocated, 2 locked, 3 A20 on
rm_exit:        db 0
probe_faulted:  db 0
qv_break_pending: db 0                  ; Ctrl-C or Ctrl-Break since the last look
int1b_taken:    db 0
saved_break:    db 0
saved_int1b:    dd 0
qv_on_break:    dd 0                    ; void (*)(int signal), called with 2 (SIGINT)
saved_int6:     dd 0
qv_heap_start:  dd 0
qv_heap_end:    dd 0
qv_psp_segment: dw 0
rm_far:         dw rm_real, 0
pm_esp:         dd 0

        align   8
gdt:    dq      0
        dw      0FFFFh, 0               ; 08h: code, 32-bit, 4 GiB
        db      0, 9Ah, 0CFh, 0
        dw      0FFFFh, 0               ; 10h: data, 32-bit, 4 GiB
        db      0, 92h, 0CFh, 0
        dw      0FFFFh, 0               ; 18h: code, 16-bit, 64 KiB
        db      0, 9Ah, 0, 0
        dw      0FFFFh, 0               ; 20h: data, 16-bit, 64 KiB
        db      0, 92h, 0, 0
        dw      0FFFFh, 0               ; 28h: the thread pointer, 4 GiB
        db      0, 92h, 0CFh, 0
gdt_end:
gdt_desc:       dw gdt_end - gdt - 1
                dd 0
pm_idt_desc:    dw IDT_GATES * 8 - 1
                dd 0
rm_idt_desc:    dw 3FFh
                dd 0

msg_old_cpu:    db "QUORVANE needs a 486 or later processor.", 13, 10, "$"
msg_v86:        db "QUORVANE cannot start in virtual-8086 mode: run it without EMM386 "
                db "or another memory manager.", 13, 10, "$"
msg_no_memory:  db "QUORVANE: not enough conventional memory to start.", 13, 10, "$"

        align   16
qv_rm_stack:    times RM_STACK_SIZE db 0
qv_rm_stack_top:

; ---- the 32-bit part ----------------------------------------------------------------
        section .text
        bits    32

pm_entry32:
        mov     ax, SEL_DATA32
        mov     ds, ax
        mov     es, ax
        mov     fs, ax
        mov     ss, ax
        mov     ax, SEL_TLS
        mov     gs, ax
        mov     edi, __bss_start
        mov     ecx, __bss_end
        sub     ecx, edi
        shr     ecx, 2                  ; __bss_start and __bss_end: 16-byte aligned
        xor     eax, eax
        rep     stosd
        mov     esp, pm_stack_top

        ; The gates: interrupt gates to the stubs below, for the exceptions and for the
        ; CMOVcc instructions.
        mov     edi, idt
        mov     esi, exception_stubs
        xor     ecx, ecx
.gate:
        mov     eax, [esi + ecx * 4]
        test    eax, eax
        jz      .no_gate
        mov     [edi], ax
        mov     word [edi + 2], SEL_CODE32
        mov     word [edi + 4], 8E00h
        shr     eax, 16
        mov     [edi + 6], ax
.no_gate:
        add     edi, 8
        inc     ecx
        cmp     ecx, IDT_GATES
        jb      .gate
        lidt    [pm_idt_desc]
        call    qv_start
.halt:
        hlt
        jmp     .halt

; void qv_real_interrupt(int number, QvRegisters* regs): INT number in real mode with the
; registers of *regs, which receives those the call left (and its flags).
qv_real_interrupt:
        pushad
        mov     eax, [esp + 36]
        mov     [rm_int_number], al
        mov     esi, [esp + 40]
        mov     edi, rm_regs
        mov     ecx, RM_REGS_SIZE
        cld
        rep     movsb
        mov     [pm_esp], esp
        jmp     SEL_CODE16:rm_down16
rm_up32:
        mov     ax, SEL_DATA32
        mov     ds, ax
        mov     es, ax
        mov     fs, ax
        mov     ss, ax
        mov     ax, SEL_TLS
        mov     gs, ax
        mov     esp, [pm_esp]
        lidt    [pm_idt_desc]
        mov     esi, rm_regs
        mov     edi, [esp + 40]
        mov     ecx, RM_REGS_SIZE
        cld
        rep     movsb
        popad
        cmp     byte [qv_break_pending], 0
        jne     .break
        ret
.break:
        mov     byte [qv_break_pending], 0
        mov     eax, [qv_on_break]
        test    eax, eax
        jz      .break_ends
        push    dword 2
        call    eax
        add     esp, 4
        ret
.break_ends:
        push    dword 128 + 2           ; as an ending signal's default action
        call    qv_real_exit

; void qv_real_exit(int status): the end, through exit16 in real mode.
qv_real_exit:
        mov     eax, [esp + 4]
        mov     [rm_eax], eax
        mov     byte [rm_exit], 1
        mov     [pm_esp], esp
        jmp     SEL_CODE16:rm_down16

; void qv_set_thread_pointer(void* tp): GS's base at tp, where the word at tp holds tp.
qv_set_thread_pointer:
        mov     eax, [esp + 4]
        add     eax, [qv_image_base]
        mov     edx, gdt + SEL_TLS
        mov     [edx + 2], ax
        shr     eax, 16
        mov     [edx + 4], al
        mov     [edx + 7], ah
        mov     ax, SEL_TLS
        mov     gs, ax
        ret

%assign v 0
%rep 32 + 16
%if v == 32
%assign v 30h
%endif
exception_ %+ v:
%if !(v == 8 || (v >= 10 && v <= 14) || v == 17)
        push    dword 0
%endif
        push    dword v
        jmp     exception_common
%assign v v + 1
%endrep

; The frame qv_fault gets (QvFault): the registers as PUSHAD leaves them, the vector, the
; error code, EIP, CS, EFLAGS. It returns when it has dealt with the fault.
exception_common:
        pushad
        push    esp
        call    qv_fault
        add     esp, 4
        popad
        add     esp, 8
        iretd

        section .rodata
        align   4
exception_stubs:
%assign v 0
%rep IDT_GATES
%if v < 32 || v >= 30h
        dd      exception_ %+ v
%else
        dd      0
%endif
%assign v v + 1
%endrep

        section .bss
        alignb  16
idt:            resb IDT_GATES * 8

; Memory that needs no zeroing (quorvane.ld: after the zeroed data, before the heap).
        section .noinit nobits alloc write align=16
pm_stack:       resb PM_STACK_SIZE
pm_stack_top:

        section .note.GNU-stack noalloc noexec nowrite progbits
